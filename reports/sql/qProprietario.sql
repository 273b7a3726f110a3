select
{{iptu_lancamento_colunas}}
{{iptu_lancamento_origem}}
where l.id_lote = :id_lote and l.status <> 'C'
order by i.proprietario_nome, localizacao_cartografica, l.id_lancamento
