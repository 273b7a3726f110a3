create or alter view view_imovel_atual
as
select
i.*
from
tb_imovel i
inner join (
select id_imovel, max(id_sequencia) as id_sequencia
from tb_imovel
group by id_imovel
) ia on (ia.id_imovel = i.id_imovel and ia.id_sequencia = i.id_sequencia)
where i.comando <> 'C';
