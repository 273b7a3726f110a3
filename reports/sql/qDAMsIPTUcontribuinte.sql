{{dam_iptu}}
  and d.id_contribuinte = :cod_contribuinte
order by i.codigo, d.data_lancamento desc, l.id_lancamento desc, d.id_dam desc, d.parcela_num desc
