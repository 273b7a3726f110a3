select iif(f.fator starting with 'FT', 1, 2) as tipo_ordem,
cast(iif(f.fator starting with 'FT', 'INFORMAÇÕES GERAIS DO TERRENO', 'INFORMAÇÕES SOBRE A EDIFICAÇÃO') as varchar(40)) as tipo_descricao,
f.fator, f.descricao as fator_descricao, it.id_item, it.cod_item, it.descricao as item_descricao, v.valor_fator
from ti_fator f
join ti_fator_itens it on (it.fator = f.fator)
left join tb_fator_valores v on (v.id_item = it.id_item and v.data = :data)
where f.subtipo <> 'S' and f.fator not in ('FT_ISE_IPTU', 'FT_ISE_TSU')
order by 1, f.fator, it.cod_item
