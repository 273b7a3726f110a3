-- the five slots counted by a recursive step: one read of rdb$database per DAM, not five
left join (with recursive n (slot) as (select 1 from rdb$database union all select cast(slot + 1 as integer) from n where slot < 5) select slot from n) s on (case s.slot when 1 then d.rec1_id when 2 then d.rec2_id when 3 then d.rec3_id when 4 then d.rec4_id when 5 then d.rec5_id end is not null)
left join tb_receita r on (r.id_receita = case s.slot when 1 then d.rec1_id when 2 then d.rec2_id when 3 then d.rec3_id when 4 then d.rec4_id when 5 then d.rec5_id end)
