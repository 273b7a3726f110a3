d.id_dam, d.id_tipo_dam, case when d.id_documento > 0 then d.id_documento else d.id_dam end as id_documento,
d.data_lancamento, d.data_vencimento, d.valor_total, dt.descricao as tipo_dam_descricao,
c.id_contribuinte, c.tipo, c.cpf_cnpj, c.nome
