create or alter view VIEW_ULTIMO_ALVARA (ID_ALVARA, ID_CONTRIBUINTE, DATA_LANCAMENTO, ID_TIPO_ALVARA, TIPO_ALVARA)
as
select max(a1.id_alvara), a1.id_contribuinte, a1.data_lancamento, a1.id_tipo_alvara, t.descricao
from tb_alvara a1
inner join (
  select id_contribuinte, max(data_lancamento) as data_lancamento
  from tb_alvara
  group by id_contribuinte
) a2 on (a2.id_contribuinte = a1.id_contribuinte and a2.data_lancamento = a1.data_lancamento)
inner join tb_alvara_tipo t on (t.id_tipo_alvara = a1.id_tipo_alvara)
group by a1.id_contribuinte, a1.data_lancamento, a1.id_tipo_alvara, t.descricao;
