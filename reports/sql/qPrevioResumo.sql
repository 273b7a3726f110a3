select s.ordem, s.status, s.descricao, count(x.id_lancamento) as quantidade, coalesce(sum(x.vvt_valor), 0) as vvt,
coalesce(sum(x.vve_valor), 0) as vve, coalesce(sum(x.vvi_valor), 0) as vvi, coalesce(sum(x.iptu_valor), 0) as iptu,
coalesce(sum(coalesce(x.tcl_valor, 0) + coalesce(x.tcc_valor, 0) + coalesce(x.tip_valor, 0) + coalesce(x.tlp_valor, 0)), 0) as tsu,
coalesce(sum(x.iptu_valor_total), 0) as total
from (select 1 as ordem, cast('E' as varchar(1)) as status, cast('EMITIDO' as varchar(20)) as descricao from rdb$database
      union all select 2, 'P', 'PROCESSADO' from rdb$database
      union all select 3, 'Z', 'ISENTO' from rdb$database
      union all select 4, 'I', 'INCONSISTENTE' from rdb$database
      union all select 5, 'C', 'CANCELADO' from rdb$database
      union all select 6, 'N', 'SEM PROCESSAMENTO' from rdb$database) s
left join (select l.id_lancamento, l.status, l.vvt_valor, l.vve_valor, l.vvi_valor, l.iptu_valor, l.tcl_valor, l.tcc_valor,
             l.tip_valor, l.tlp_valor, l.iptu_valor_total
           from (select i.codigo, max(l2.id_lancamento) as id_lancamento
                 from tb_iptu_lancamentos l2
                 join tb_iptu_lotes lt on (lt.id_lote = l2.id_lote)
                 join tb_imovel i on (i.id = l2.id_imovel)
                 where lt.data_exercicio = :data
                 group by i.codigo) u
           join tb_iptu_lancamentos l on (l.id_lancamento = u.id_lancamento)) x on (x.status = s.status)
group by s.ordem, s.status, s.descricao
order by s.ordem
