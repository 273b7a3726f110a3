select {{dam_colunas}}, d.cancelamento_data, d.cancelamento_motivo
from {{dam_origem}}
where d.status = 'C' and cast(d.cancelamento_data as date) between :data1 and :data2
  and c.id_contribuinte = coalesce(:contribuinte, c.id_contribuinte)
order by d.cancelamento_data, d.id_dam
