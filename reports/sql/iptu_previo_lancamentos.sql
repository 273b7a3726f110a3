select l.id_lancamento, l.status, l.qtd_parcelas, coalesce(l.vvt_valor, 0) as vvt, coalesce(l.vve_valor, 0) as vve,
coalesce(l.vvi_valor, 0) as vvi, coalesce(l.iptu_valor, 0) as iptu, coalesce(l.tcl_valor, 0) as tcl, coalesce(l.tcc_valor, 0) as tcc,
coalesce(l.tip_valor, 0) as tip, coalesce(l.tlp_valor, 0) as tlp,
coalesce(l.tcl_valor, 0) + coalesce(l.tcc_valor, 0) + coalesce(l.tip_valor, 0) + coalesce(l.tlp_valor, 0) as tsu,
coalesce(l.iptu_valor_total, 0) as total,
lpad(cast(i.inscricao_distrito as varchar(4)), 4, '0') || '.' || lpad(cast(i.inscricao_setor as varchar(4)), 4, '0') || '.' ||
  lpad(cast(i.inscricao_quadra as varchar(4)), 4, '0') as quebra,
i.logradouro_id, i.logradouro_id_bairro, i.id_fator_localizacao, i.fator_ocupacao
from tb_iptu_lancamentos l
join tb_iptu_lotes lt on (lt.id_lote = l.id_lote)
join tb_imovel i on (i.id = l.id_imovel)
where lt.data_exercicio = :data and l.status in ('P', 'E')
