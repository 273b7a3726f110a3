{{dam_iptu}}
order by i.codigo, i.proprietario_nome, d.data_lancamento desc, l.id_lancamento desc, d.id_dam desc, d.parcela_num desc
