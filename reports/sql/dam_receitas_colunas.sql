s.slot, r.codigo, r.descricao,
case s.slot when 1 then d.rec1_base_calculo when 2 then d.rec2_base_calculo when 3 then d.rec3_base_calculo when 4 then d.rec4_base_calculo when 5 then d.rec5_base_calculo end as base_calculo,
case s.slot when 1 then d.rec1_tipo_valor when 2 then d.rec2_tipo_valor when 3 then d.rec3_tipo_valor when 4 then d.rec4_tipo_valor when 5 then d.rec5_tipo_valor end as tipo_valor,
case s.slot when 1 then d.rec1_referencia when 2 then d.rec2_referencia when 3 then d.rec3_referencia when 4 then d.rec4_referencia when 5 then d.rec5_referencia end as referencia,
case s.slot when 1 then d.rec1_valor when 2 then d.rec2_valor when 3 then d.rec3_valor when 4 then d.rec4_valor when 5 then d.rec5_valor end as valor
