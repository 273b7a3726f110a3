select {{dam_colunas}}, {{dam_receitas_colunas}}
from {{dam_origem}}
{{dam_receitas_origem}}
where d.status = 'L' and d.data_lancamento between :data1 and :data2
  and dt.descricao in (:tipo_dam1, :tipo_dam2, :tipo_dam3, :tipo_dam4, :tipo_dam5, :tipo_dam6)
order by d.data_lancamento, d.id_dam, s.slot
