select
{{iptu_lancamento_colunas}}
{{iptu_lancamento_origem}}
where l.id_lote = :id_lote and l.status = 'E'
order by localizacao_cartografica, l.id_lancamento
