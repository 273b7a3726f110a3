cast(lpad(cast(i.inscricao_distrito as varchar(4)), 4, '0') || '.' || lpad(cast(i.inscricao_setor as varchar(4)), 4, '0') || '.' ||
  lpad(cast(i.inscricao_quadra as varchar(4)), 4, '0') || '.' || lpad(cast(i.inscricao_lote as varchar(4)), 4, '0') || '.' ||
  lpad(cast(i.inscricao_unidade as varchar(4)), 4, '0') as varchar(24))
