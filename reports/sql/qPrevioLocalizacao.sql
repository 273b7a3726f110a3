select fl.descricao, count(*) as quantidade, sum(x.vvt) as vvt, sum(x.vve) as vve, sum(x.vvi) as vvi, sum(x.iptu) as iptu, sum(x.tsu) as tsu, sum(x.total) as total
from ({{iptu_previo_lancamentos}}) x
join tb_fator_localizacao fl on (fl.id_fator_localizacao = x.id_fator_localizacao)
group by fl.descricao
order by fl.descricao
