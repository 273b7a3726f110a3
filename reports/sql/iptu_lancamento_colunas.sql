lt.id_lote, lt.descricao as lote_descricao, lt.data_exercicio, l.id_lancamento, l.status, l.status_datahora, l.status_usuario,
l.status_motivo, l.qtd_parcelas, l.isento_iptu, l.isento_tsu,
l.vvt_valor, l.vve_valor, l.vvi_valor, l.iptu_valor, l.iptu_valor_original, l.tcl_valor, l.tcc_valor, l.tip_valor, l.tlp_valor,
coalesce(l.tcl_valor, 0) + coalesce(l.tcc_valor, 0) + coalesce(l.tip_valor, 0) + coalesce(l.tlp_valor, 0) as tsu_valor,
l.iptu_valor_total,
i.id as id_imovel, i.codigo as codigo_imovel, i.inscricao_distrito, i.inscricao_setor, i.inscricao_quadra, i.inscricao_lote,
i.inscricao_unidade,
{{imovel_localizacao_cartografica}} as localizacao_cartografica,
lpad(cast(i.inscricao_distrito as varchar(4)), 4, '0') || '.' || lpad(cast(i.inscricao_setor as varchar(4)), 4, '0') || '.' ||
  lpad(cast(i.inscricao_quadra as varchar(4)), 4, '0') as quebra,
i.proprietario_tipo, i.proprietario_cpf_cnpj, i.proprietario_nome,
iif(coalesce(trim(tl.descricao), '') = '', lg.descricao, upper(tl.descricao) || ' ' || lg.descricao) as logradouro,
i.logradouro_numero, i.logradouro_complemento, i.logradouro_cep, b.descricao as bairro, cid.descricao as cidade, cid.uf,
i.area_terreno, i.area_unidade, i.area_total_edificacao, i.testada_imovel
