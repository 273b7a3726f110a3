from tb_iptu_lancamentos l
join tb_iptu_lotes lt on (lt.id_lote = l.id_lote)
join tb_imovel i on (i.id = l.id_imovel)
join tb_logradouro lg on (lg.id_logradouro = i.logradouro_id)
join tb_logradouro_tipo tl on (tl.id_tipo_logradouro = lg.id_logradouro_tipo)
join tc_cidade cid on (cid.id_cidade = lg.id_cidade)
join tb_bairro b on (b.id_bairro = i.logradouro_id_bairro)
