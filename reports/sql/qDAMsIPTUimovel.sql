{{dam_iptu}}
  and i.codigo = :cod_imovel
order by i.proprietario_cpf_cnpj, d.data_lancamento desc, l.id_lancamento desc, d.id_dam desc, d.parcela_num desc
