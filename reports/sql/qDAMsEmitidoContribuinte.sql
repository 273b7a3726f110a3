select {{dam_colunas}}, {{dam_receitas_colunas}}
from {{dam_origem}}
{{dam_receitas_origem}}
where d.status = 'L' and d.data_lancamento between :data1 and :data2
  and c.id_contribuinte = coalesce(:contribuinte, c.id_contribuinte)
order by d.data_lancamento, d.id_dam, s.slot
