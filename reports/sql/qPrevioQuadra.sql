select x.quebra as descricao, count(*) as quantidade, sum(x.vvt) as vvt, sum(x.vve) as vve, sum(x.vvi) as vvi, sum(x.iptu) as iptu, sum(x.tsu) as tsu, sum(x.total) as total
from ({{iptu_previo_lancamentos}}) x
group by x.quebra
order by x.quebra
