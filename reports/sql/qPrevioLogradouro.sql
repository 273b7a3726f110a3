select iif(coalesce(trim(tl.descricao), '') = '', lg.descricao, upper(tl.descricao) || ' ' || lg.descricao) as descricao,
count(*) as quantidade, sum(x.vvt) as vvt, sum(x.vve) as vve, sum(x.vvi) as vvi, sum(x.iptu) as iptu, sum(x.tsu) as tsu, sum(x.total) as total
from ({{iptu_previo_lancamentos}}) x
join tb_logradouro lg on (lg.id_logradouro = x.logradouro_id)
join tb_logradouro_tipo tl on (tl.id_tipo_logradouro = lg.id_logradouro_tipo)
group by 1
order by 1
