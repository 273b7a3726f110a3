select b.descricao, count(*) as quantidade, sum(x.vvt) as vvt, sum(x.vve) as vve, sum(x.vvi) as vvi, sum(x.iptu) as iptu, sum(x.tsu) as tsu, sum(x.total) as total
from ({{iptu_previo_lancamentos}}) x
join tb_bairro b on (b.id_bairro = x.logradouro_id_bairro)
group by b.descricao
order by b.descricao
