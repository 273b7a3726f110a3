select t.ordem, t.descricao, t.quantidade, t.valor, iif(t.quantidade = 0, 0, t.valor / t.quantidade) as media
from (select 1 as ordem, cast('TCL' as varchar(20)) as descricao, count(iif(x.tcl > 0, 1, null)) as quantidade, coalesce(sum(x.tcl), 0) as valor
      from ({{iptu_previo_lancamentos}}) x
      union all
      select 2, 'TCC', count(iif(x.tcc > 0, 1, null)), coalesce(sum(x.tcc), 0) from ({{iptu_previo_lancamentos}}) x
      union all
      select 3, 'TIP', count(iif(x.tip > 0, 1, null)), coalesce(sum(x.tip), 0) from ({{iptu_previo_lancamentos}}) x
      union all
      select 4, 'TLP', count(iif(x.tlp > 0, 1, null)), coalesce(sum(x.tlp), 0) from ({{iptu_previo_lancamentos}}) x
      union all
      select 5, 'IPTU + TSU', count(iif(x.iptu > 0, 1, null)), coalesce(sum(x.iptu + x.tsu), 0)
      from ({{iptu_previo_lancamentos}}) x) t
order by t.ordem
