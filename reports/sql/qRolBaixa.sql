select
{{iptu_lancamento_colunas}},
d.id_dam, d.parcela_num, d.parcela_qtd, d.data_vencimento, d.valor_parcela, d.valor_total as dam_valor_total,
iif(d.parcela_num = 0, 'COTA ÚNICA', d.parcela_num || 'a COTA') as parcela_descricao
from tb_dam d
join tb_iptu_lancamentos l on (l.id_lancamento = d.id_documento)
join tb_iptu_lotes lt on (lt.id_lote = l.id_lote)
join tb_imovel i on (i.id = l.id_imovel)
join tb_logradouro lg on (lg.id_logradouro = i.logradouro_id)
join tb_logradouro_tipo tl on (tl.id_tipo_logradouro = lg.id_logradouro_tipo)
join tc_cidade cid on (cid.id_cidade = lg.id_cidade)
join tb_bairro b on (b.id_bairro = i.logradouro_id_bairro)
where l.id_lote = :id_lote and l.status = 'E' and d.id_tipo_dam = 3 and d.status <> 'C'
order by localizacao_cartografica, l.id_lancamento, d.parcela_num
