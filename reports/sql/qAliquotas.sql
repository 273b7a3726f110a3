select a.id_item, it.fator, it.cod_item, it.descricao as item_descricao,
iif(a.id_item = -1, 'TODOS OS IMÓVEIS', it.fator || ' ' || it.cod_item || ' - ' || it.descricao) as item,
a.aliquota, a.valor_venal_minimo, a.valor_venal_maximo, p.tipo_aliquota_iptu
from tb_iptu_regra_aliquota a
join tb_parametros_imovel_iptu p on (p.data_exercicio = a.data)
left join ti_fator_itens it on (it.id_item = a.id_item)
where a.data = :data
order by a.id_item, a.valor_venal_minimo
