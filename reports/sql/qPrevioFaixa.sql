select f.valor_iptu1, f.valor_iptu2, count(x.id_lancamento) as quantidade, coalesce(sum(x.vvt), 0) as vvt,
coalesce(sum(x.vve), 0) as vve, coalesce(sum(x.vvi), 0) as vvi, coalesce(sum(x.iptu), 0) as iptu, coalesce(sum(x.tsu), 0) as tsu,
coalesce(sum(x.total), 0) as total
from tb_iptu_regra_previo f
left join ({{iptu_previo_lancamentos}}) x on (x.total between f.valor_iptu1 and f.valor_iptu2)
where f.data = :data
group by f.valor_iptu1, f.valor_iptu2
order by f.valor_iptu1, f.valor_iptu2
