{{iptu_lancamento_origem}}
{{iptu_fatores_origem}}
join tb_fator_localizacao fl on (fl.id_fator_localizacao = i.id_fator_localizacao)
left join tb_logradouro lgc on (lgc.id_logradouro = i.correspondencia_id)
left join tb_logradouro_tipo tlc on (tlc.id_tipo_logradouro = lgc.id_logradouro_tipo)
left join tc_cidade cidc on (cidc.id_cidade = lgc.id_cidade)
left join tb_bairro bc on (bc.id_bairro = i.correspondencia_id_bairro)
left join tb_imovel pri on (pri.codigo = i.codigo and pri.sequencial = 1)
left join tb_imovel ult on (ult.codigo = i.codigo
  and ult.sequencial = (select max(u.sequencial) from tb_imovel u where u.codigo = i.codigo))
