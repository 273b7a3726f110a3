-- The launches of the batch that the register listing leaves out (inner joins of its query), by reason.
select count(*) as qtd, motivo
from (
  select trim(iif(exists(select 1 from tb_imovel i {{iptu_fatores_origem}} where i.id = x.id_imovel),
    'sem logradouro, bairro ou cidade do imóvel', 'sem todos os fatores do terreno')) as motivo
  from tb_iptu_lancamentos x
  where x.id_lote = :id_lote and x.status <> 'C'
    and not exists(select 1 {{iptu_lancamento_origem}} {{iptu_fatores_origem}} where l.id_lancamento = x.id_lancamento)
) deixados
group by motivo
order by motivo desc
