select c.fator, f.descricao as fator_descricao, c.cod_combinacao, c.combinacao, v.valor
from (select x.fator, x.cod_combinacao, cast(list(x.descricao, ' - ') as varchar(1000)) as combinacao
      from (select s.fator, s.cod_combinacao, it.descricao from tb_subtipos s join ti_fator_itens it on (it.id_item = s.id_item)
            order by s.fator, s.cod_combinacao, it.fator desc, it.cod_item) x
      group by x.fator, x.cod_combinacao) c
join ti_fator f on (f.fator = c.fator)
left join tb_subtipos_valores v on (v.fator = c.fator and v.cod_combinacao = c.cod_combinacao and v.data = :data)
order by c.fator, c.cod_combinacao
