select
  i.id, i.codigo, i.sequencial, i.comando,
  i.inscricao_distrito || '.' || i.inscricao_setor || '.' || i.inscricao_quadra || '.' || i.inscricao_lote || '.' || i.inscricao_unidade as localizacao_cartografica,
  i.inscricao_distrito, i.inscricao_setor, i.inscricao_quadra, i.inscricao_lote, i.inscricao_unidade,
  i.id_proprietario, i.proprietario_tipo, i.proprietario_cpf_cnpj, i.proprietario_nome,
  i.id_fator_localizacao, fl.descricao as fator_localizacao,

  case i.comando when 'I' then 'Inclusão' when 'A' then 'Alteração' when 'C' then 'Cancelamento' end as comando_descricao,

  i.logradouro_id,(upper(tl.descricao) || ' ' || l.descricao) as logradouro_descricao, i.logradouro_numero,
  i.logradouro_complemento, i.logradouro_cep,
  i.logradouro_id_bairro,bai.descricao as logradouro_bairro, cid.descricao as logradouro_cidade, cid.uf as logradouro_uf,

  i.correspondencia_id,(upper(tl_c.descricao) || ' ' || l_c.descricao) as correspondencia_descricao, i.correspondencia_numero,
  i.correspondencia_complemento, i.correspondencia_cep,
  i.correspondencia_id_bairro, bai_c.descricao as correspondencia_bairro, cid_c.descricao as correspondencia_cidade, cid_c.uf as correspondencia_uf,
  cast(ft_ocu.cod_item as varchar(10)) || ' - ' || ft_ocu.descricao as ft_ocu,
  cast(ft_top.cod_item as varchar(10)) || ' - ' || ft_top.descricao as ft_top,
  cast(ft_sit.cod_item as varchar(10)) || ' - ' || ft_sit.descricao as ft_sit,
  cast(ft_ped.cod_item as varchar(10)) || ' - ' || ft_ped.descricao as ft_ped,
  cast(ft_uti.cod_item as varchar(10)) || ' - ' || ft_uti.descricao as ft_uti,
  cast(ft_pat.cod_item as varchar(10)) || ' - ' || ft_pat.descricao as ft_pat,
  cast(ft_ise_iptu.cod_item as varchar(10)) || ' - ' || ft_ise_iptu.descricao as ft_ise_iptu,
  cast(ft_ise_tsu.cod_item as varchar(10)) || ' - ' || ft_ise_tsu.descricao as ft_ise_tsu,
  cast(ft_uso.cod_item as varchar(10)) || ' - ' || ft_uso.descricao as ft_uso,
  cast(ft_lim.cod_item as varchar(10)) || ' - ' || ft_lim.descricao as ft_lim,

  coalesce(cast(fe_car.cod_item as varchar(10)) || ' - ' || fe_car.descricao,'#######') as fe_car,
  coalesce(cast(fe_rev.cod_item as varchar(10)) || ' - ' || fe_rev.descricao,'#######') as fe_rev,
  coalesce(cast(fe_pis.cod_item as varchar(10)) || ' - ' || fe_pis.descricao,'#######') as fe_pis,
  coalesce(cast(fe_for.cod_item as varchar(10)) || ' - ' || fe_for.descricao,'#######') as fe_for,
  coalesce(cast(fe_cob.cod_item as varchar(10)) || ' - ' || fe_cob.descricao,'#######') as fe_cob,
  coalesce(cast(fe_san.cod_item as varchar(10)) || ' - ' || fe_san.descricao,'#######') as fe_san,
  coalesce(cast(fe_pos.cod_item as varchar(10)) || ' - ' || fe_pos.descricao,'#######') as fe_pos,
  coalesce(cast(fe_tip.cod_item as varchar(10)) || ' - ' || fe_tip.descricao,'#######') as fe_tip,
  coalesce(cast(fe_est.cod_item as varchar(10)) || ' - ' || fe_est.descricao,'#######') as fe_est,
  coalesce(cast(fe_con.cod_item as varchar(10)) || ' - ' || fe_con.descricao,'#######') as fe_con,
  coalesce(cast(fe_ele.cod_item as varchar(10)) || ' - ' || fe_ele.descricao,'#######') as fe_ele,
  coalesce(cast(fe_fac.cod_item as varchar(10)) || ' - ' || fe_fac.descricao,'#######') as fe_fac,

  i.id_isencao, ise.descricao as isencao_descricao,

  i.su_calcamento, i.su_calcamento_tipo, i.su_calcamento_testada,
  i.su_iluminacao, i.su_iluminacao_testada,
  i.su_limpeza, i.su_limpeza_testada,
  i.su_agua, i.su_coleta_lixo, i.su_esgoto, i.su_sarjeta, i.su_galeria_pluvial,
  i.su_telefone, i.su_fossa, i.su_poco,
  i.id_motivo_cancelamento, mc.descricao as motivo_cancelamento,

  i.area_terreno, i.area_unidade, i.area_total_edificacao, i.qtd_pavimentos_edificacao, i.testada_imovel,

  b2.data as data_cadastro, b2.usuario as usuario_cadastro,
  i.data as data_modificacao, i.usuario as usuario_modificacao

from
  tb_imovel i
  inner join (select id, codigo, data, usuario from tb_imovel where sequencial = 1) b2 on (b2.codigo = i.codigo)
  left join tb_fator_localizacao fl on (fl.id_fator_localizacao = i.id_fator_localizacao)
  inner join tb_logradouro l on (l.id_logradouro = i.logradouro_id)
  inner join tb_logradouro_tipo tl on (tl.id_tipo_logradouro = l.id_logradouro_tipo)
  inner join tb_bairro bai on (bai.id_bairro = i.logradouro_id_bairro)
  inner join tc_cidade cid on (cid.id_cidade = l.id_cidade)

  left join tb_logradouro l_c on (l_c.id_logradouro = i.correspondencia_id)
  left join tb_logradouro_tipo tl_c on (tl_c.id_tipo_logradouro = l_c.id_logradouro_tipo)
  left join tb_bairro bai_c on (bai_c.id_bairro = i.correspondencia_id_bairro)
  left join tc_cidade cid_c on (cid_c.id_cidade = l_c.id_cidade)

  left join tb_isencao ise on (ise.id_isencao = i.id_isencao)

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

  left join tb_motivo_cancelamento mc on (mc.id_motivo_cancelamento = i.id_motivo_cancelamento)

where
  i.id = :id_imovel
