select cast(case d.status when 'C' then 'CANCELADO' when 'L' then 'LANÇADO' when 'P' then 'PAGO' end as varchar(9)) as status_descricao,
cast(case d.parcela_num when 0 then 'ÚNICA' when 1 then '1a COTA' when 2 then '2a COTA' when 3 then '3a COTA' end as varchar(7)) as parcela_descricao,
-- as varchar: a CASE of literals is CHAR, which comes back padded with blanks to its length in bytes
lt.data_exercicio, d.id_dam, d.id_contribuinte, d.data_lancamento, d.data_vencimento, d.data_pagamento,
d.parcela_num, d.parcela_qtd, d.valor_total, d.valor_parcela, d.juros, d.multa, d.desconto, d.valor_pago, d.status,
i.codigo as codigo_imovel, i.proprietario_tipo, i.proprietario_cpf_cnpj, i.proprietario_nome,
fi.descricao as ocupacao_descricao, fl.descricao as fator_localizacao_descricao,
{{imovel_localizacao_cartografica}} as localizacao,
l.id_lancamento, l.id_lote, l.iptu_valor,
coalesce(l.tcl_valor, 0) + coalesce(l.tcc_valor, 0) + coalesce(l.tip_valor, 0) + coalesce(l.tlp_valor, 0) as tsu_valor,
upper(tl.descricao) as logradouro_tipo, lg.descricao as logradouro, i.logradouro_numero, i.logradouro_cep,
b.descricao as bairro, cid.descricao as cidade, cid.uf,
c.nome as contribuinte_nome
from tb_dam d
join tb_iptu_lancamentos l on (l.id_lancamento = d.id_documento)
join tb_iptu_lotes lt on (lt.id_lote = l.id_lote)
join tb_imovel i on (i.id = l.id_imovel)
-- outer joins: a DAM whose property lacks one of these rows is still listed and counted
left join tb_fator_localizacao fl on (fl.id_fator_localizacao = i.id_fator_localizacao)
left join ti_fator_itens fi on (fi.id_item = i.fator_ocupacao)
left join tb_logradouro lg on (lg.id_logradouro = i.logradouro_id)
left join tb_logradouro_tipo tl on (tl.id_tipo_logradouro = lg.id_logradouro_tipo)
left join tc_cidade cid on (cid.id_cidade = lg.id_cidade)
left join tb_bairro b on (b.id_bairro = i.logradouro_id_bairro)
left join tb_contribuinte c on (c.id_contribuinte = d.id_contribuinte)
where d.id_tipo_dam = 3 and d.status = :status_dam and lt.data_exercicio between :data_inicio and :data_fim
