select r.qtd_parcelas, r.valor_iptu_minimo, r.valor_iptu_maximo
from tb_iptu_regra_parcelas r
where r.data = :data
order by r.valor_iptu_minimo
