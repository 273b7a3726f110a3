-- The launch when the memory's query leaves it out (inner joins), with the reason.
select x.id_lancamento,
  trim(iif(exists(select 1 from tb_imovel i {{iptu_fatores_origem}} where i.id = x.id_imovel),
    'sem logradouro, bairro, cidade ou fator de localização', 'sem todos os fatores do terreno')) as motivo
from tb_iptu_lancamentos x
where x.id_lancamento = :id_lancamento
  and not exists(select 1 {{iptu_memoria_origem}} where l.id_lancamento = x.id_lancamento)
