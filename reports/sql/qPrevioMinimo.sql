select count(*) as quantidade, coalesce(sum(l.iptu_valor), 0) as iptu, coalesce(sum(l.iptu_valor_original), 0) as iptu_calculado
from tb_iptu_lancamentos l
join tb_iptu_lotes lt on (lt.id_lote = l.id_lote)
where lt.data_exercicio = :data and l.iptu_valor_original < l.iptu_valor
