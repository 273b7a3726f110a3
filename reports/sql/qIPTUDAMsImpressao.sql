select
  d.id_dam, d.id_documento, d.data_lancamento, d.data_vencimento, d.parcela_num, d.parcela_qtd,
  d.valor_parcela, d.valor_total, d.juros, d.multa, d.multa_aplicada, d.desconto, d.codigo_barras, d.linha_digitavel,
  d.status as dam_status, d.id_convenio,
  co.tipo as convenio_tipo, co.febraban_produto as convenio_febraban_produto, co.febraban_segmento as convenio_febraban_segmento,
  co.febraban_valor as convenio_febraban_valor, co.febraban_empresa as convenio_febraban_empresa,
  co.bacen_agencia as convenio_bacen_agencia, co.bacen_agencia_dv as convenio_bacen_agencia_dv,
  co.bacen_conta as convenio_bacen_conta, co.bacen_conta_dv as convenio_bacen_conta_dv,
  co.bacen_cedente as convenio_bacen_cedente, co.bacen_cedente_dv as convenio_bacen_cedente_dv,
  co.bacen_carteira as convenio_bacen_carteira, co.numero_convenio as convenio_numero,
  l.id_lancamento, l.id_lote, l.id_imovel, l.status, l.qtd_parcelas, l.isento_iptu, l.isento_tsu,
  l.vvt_valor, l.vve_valor, l.vvi_valor, l.iptu_valor, l.tcl_valor, l.tcc_valor, l.tip_valor, l.tlp_valor, l.iptu_valor_total,
  coalesce(l.tcl_valor, 0) + coalesce(l.tcc_valor, 0) + coalesce(l.tip_valor, 0) + coalesce(l.tlp_valor, 0) as tsu_valor,
  lt.data_exercicio, lt.descricao as lote_descricao, lt.dam_linha1, lt.dam_linha2,
  pi.desconto_cota_unica,
  i.codigo as codigo_imovel, i.sequencial, i.senha_web,
  i.inscricao_distrito, i.inscricao_setor, i.inscricao_quadra, i.inscricao_lote, i.inscricao_unidade,
  cast(lpad(cast(i.inscricao_distrito as varchar(4)), 4, '0') || '.' || lpad(cast(i.inscricao_setor as varchar(4)), 4, '0') || '.' ||
    lpad(cast(i.inscricao_quadra as varchar(4)), 4, '0') || '.' || lpad(cast(i.inscricao_lote as varchar(4)), 4, '0') || '.' ||
    lpad(cast(i.inscricao_unidade as varchar(4)), 4, '0') as varchar(24)) as localizacao_cartografica,
  i.inscricao_distrito || '.' || i.inscricao_setor || '.' || i.inscricao_quadra as quebra,
  i.id_proprietario, i.proprietario_tipo, i.proprietario_cpf_cnpj, i.proprietario_nome,
  i.area_terreno, i.area_unidade, i.area_total_edificacao, i.testada_imovel,
  fl.descricao as fator_localizacao,
  upper(tl.descricao) || ' ' || lg.descricao as logradouro_descricao, i.logradouro_numero, i.logradouro_complemento,
  i.logradouro_cep, bai.descricao as logradouro_bairro, cid.descricao as logradouro_cidade, cid.uf as logradouro_uf,
  upper(tl_c.descricao) || ' ' || lg_c.descricao as correspondencia_descricao, i.correspondencia_numero,
  i.correspondencia_complemento, i.correspondencia_cep, bai_c.descricao as correspondencia_bairro,
  cid_c.descricao as correspondencia_cidade, cid_c.uf as correspondencia_uf,
  ft_ocu.cod_item as ft_ocu, ft_top.cod_item as ft_top, ft_sit.cod_item as ft_sit, ft_ped.cod_item as ft_ped,
  ft_uti.cod_item as ft_uti, ft_pat.cod_item as ft_pat, ft_ise_iptu.cod_item as ft_ise_iptu,
  ft_ise_tsu.cod_item as ft_ise_tsu, ft_uso.cod_item as ft_uso, ft_lim.cod_item as ft_lim,
  ft_ocu.descricao as ocupacao_descricao,
  fe_car.cod_item as fe_car, fe_rev.cod_item as fe_rev, fe_pis.cod_item as fe_pis, fe_for.cod_item as fe_for,
  fe_cob.cod_item as fe_cob, fe_san.cod_item as fe_san, fe_pos.cod_item as fe_pos, fe_tip.cod_item as fe_tip,
  fe_est.cod_item as fe_est, fe_con.cod_item as fe_con, fe_ele.cod_item as fe_ele, fe_fac.cod_item as fe_fac
from tb_dam d
  inner join tb_iptu_lancamentos l on (l.id_lancamento = d.id_documento and l.status = 'E')
  inner join tb_iptu_lotes lt on (lt.id_lote = l.id_lote)
  left join tb_parametros_imovel_iptu pi on (pi.data_exercicio = lt.data_exercicio)
  inner join tb_imovel i on (i.id = l.id_imovel)
  left join tb_convenio co on (co.id_convenio = d.id_convenio)
  left join tb_fator_localizacao fl on (fl.id_fator_localizacao = i.id_fator_localizacao)
  inner join tb_logradouro lg on (lg.id_logradouro = i.logradouro_id)
  inner join tb_logradouro_tipo tl on (tl.id_tipo_logradouro = lg.id_logradouro_tipo)
  inner join tc_cidade cid on (cid.id_cidade = lg.id_cidade)
  inner join tb_bairro bai on (bai.id_bairro = i.logradouro_id_bairro)
  left join tb_logradouro lg_c on (lg_c.id_logradouro = i.correspondencia_id)
  left join tb_logradouro_tipo tl_c on (tl_c.id_tipo_logradouro = lg_c.id_logradouro_tipo)
  left join tc_cidade cid_c on (cid_c.id_cidade = lg_c.id_cidade)
  left join tb_bairro bai_c on (bai_c.id_bairro = i.correspondencia_id_bairro)
  -- outer joins: a property lacking a factor item still gets its DAMs printed
  left join ti_fator_itens ft_ocu on (ft_ocu.id_item = i.fator_ocupacao)
  left join ti_fator_itens ft_top on (ft_top.id_item = i.fator_topografia)
  left join ti_fator_itens ft_sit on (ft_sit.id_item = i.fator_situacao_terreno)
  left join ti_fator_itens ft_ped on (ft_ped.id_item = i.fator_pedologia)
  left join ti_fator_itens ft_uti on (ft_uti.id_item = i.fator_utilizacao)
  left join ti_fator_itens ft_pat on (ft_pat.id_item = i.fator_patrimonio)
  left join ti_fator_itens ft_ise_iptu on (ft_ise_iptu.id_item = i.fator_isento_iptu)
  left join ti_fator_itens ft_ise_tsu on (ft_ise_tsu.id_item = i.fator_isento_tsu)
  left join ti_fator_itens ft_uso on (ft_uso.id_item = i.fator_uso_imovel)
  left join ti_fator_itens ft_lim on (ft_lim.id_item = i.fator_limitacao)
  left join ti_fator_itens fe_car on (fe_car.id_item = i.fator_caracterizacao)
  left join ti_fator_itens fe_rev on (fe_rev.id_item = i.fator_revestimento_externo)
  left join ti_fator_itens fe_pis on (fe_pis.id_item = i.fator_piso)
  left join ti_fator_itens fe_for on (fe_for.id_item = i.fator_forro)
  left join ti_fator_itens fe_cob on (fe_cob.id_item = i.fator_cobertura)
  left join ti_fator_itens fe_san on (fe_san.id_item = i.fator_instalacao_sanitaria)
  left join ti_fator_itens fe_pos on (fe_pos.id_item = i.fator_posicao)
  left join ti_fator_itens fe_tip on (fe_tip.id_item = i.fator_tipo_construcao)
  left join ti_fator_itens fe_est on (fe_est.id_item = i.fator_estrutura)
  left join ti_fator_itens fe_con on (fe_con.id_item = i.fator_estado_conservacao)
  left join ti_fator_itens fe_ele on (fe_ele.id_item = i.fator_instalacao_eletrica)
  left join ti_fator_itens fe_fac on (fe_fac.id_item = i.fator_fachada)
where d.id_tipo_dam = 3 and d.status <> 'C'
