select
{{iptu_lancamento_colunas}},
{{iptu_fatores_colunas}},
ise.descricao as isencao_motivo
{{iptu_lancamento_origem}}
{{iptu_fatores_origem}}
left join tb_isencao ise on (ise.id_isencao = i.id_isencao)
where l.id_lote = :id_lote and l.status = 'Z'
order by localizacao_cartografica, l.id_lancamento
