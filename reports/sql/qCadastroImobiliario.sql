-- The columns the listing prints, over the launch's and the factors' joins.
select {{imovel_localizacao_cartografica}} as localizacao_cartografica, i.codigo as codigo_imovel, i.proprietario_nome,
iif(coalesce(trim(tl.descricao), '') = '', lg.descricao, upper(tl.descricao) || ' ' || lg.descricao) as logradouro,
i.logradouro_numero, i.logradouro_complemento, b.descricao as bairro,
ft_ocu.cod_item as ft_ocu,
ft_top.cod_item as ft_top,
ft_sit.cod_item as ft_sit,
ft_ped.cod_item as ft_ped,
ft_uti.cod_item as ft_uti,
ft_pat.cod_item as ft_pat,
ft_ise_iptu.cod_item as ft_ise_iptu,
ft_ise_tsu.cod_item as ft_ise_tsu,
ft_uso.cod_item as ft_uso,
ft_lim.cod_item as ft_lim,
coalesce(cast(fe_car.cod_item as varchar(10)), '#') as fe_car,
coalesce(cast(fe_rev.cod_item as varchar(10)), '#') as fe_rev,
coalesce(cast(fe_pis.cod_item as varchar(10)), '#') as fe_pis,
coalesce(cast(fe_for.cod_item as varchar(10)), '#') as fe_for,
coalesce(cast(fe_cob.cod_item as varchar(10)), '#') as fe_cob,
coalesce(cast(fe_san.cod_item as varchar(10)), '#') as fe_san,
coalesce(cast(fe_pos.cod_item as varchar(10)), '#') as fe_pos,
coalesce(cast(fe_tip.cod_item as varchar(10)), '#') as fe_tip,
coalesce(cast(fe_est.cod_item as varchar(10)), '#') as fe_est,
coalesce(cast(fe_con.cod_item as varchar(10)), '#') as fe_con,
coalesce(cast(fe_ele.cod_item as varchar(10)), '#') as fe_ele,
coalesce(cast(fe_fac.cod_item as varchar(10)), '#') as fe_fac,
l.vvt_valor, l.vve_valor, l.iptu_valor,
coalesce(l.tcl_valor, 0) + coalesce(l.tcc_valor, 0) + coalesce(l.tip_valor, 0) + coalesce(l.tlp_valor, 0) as tsu_valor
{{iptu_lancamento_origem}}
{{iptu_fatores_origem}}
where l.id_lote = :id_lote and l.status <> 'C'
order by localizacao_cartografica, l.id_lancamento
