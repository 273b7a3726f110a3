select {{dam_colunas}}, d.cancelamento_data, d.cancelamento_motivo
from {{dam_origem}}
where d.status = 'C' and d.cancelamento_data >= :data1 and d.cancelamento_data < cast(:data2 as date) + 1
  and c.id_contribuinte = coalesce(:contribuinte, c.id_contribuinte)
order by d.cancelamento_data, d.id_dam
