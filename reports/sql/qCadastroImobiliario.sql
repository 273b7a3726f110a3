select
{{iptu_lancamento_colunas}},
{{iptu_fatores_colunas}}
{{iptu_lancamento_origem}}
{{iptu_fatores_origem}}
where l.id_lote = :id_lote and l.status <> 'C'
order by localizacao_cartografica, l.id_lancamento
