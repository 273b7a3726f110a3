select it.cod_item, it.descricao, count(x.id_lancamento) as quantidade, coalesce(sum(x.iptu), 0) as iptu,
iif(count(x.id_lancamento) = 0, 0, coalesce(sum(x.iptu), 0) / count(x.id_lancamento)) as media
from ti_fator_itens it
left join ({{iptu_previo_lancamentos}}) x on (x.fator_ocupacao = it.id_item)
where it.fator = 'FT_OCU'
group by it.cod_item, it.descricao
order by it.cod_item
