select
  i.id, i.codigo, i.sequencial,
  i.inscricao_distrito || '.' ||
  i.inscricao_setor || '.' ||
  i.inscricao_quadra || '.' ||
  i.inscricao_lote || '.' ||
  i.inscricao_unidade as localizacao_cartografica,
  i.inscricao_distrito,
  i.inscricao_setor,
  i.inscricao_quadra,
  i.inscricao_lote,
  i.inscricao_unidade,
  i.comando, i.id_proprietario, i.data, i.usuario, i.id_isencao,
  i.proprietario_tipo, i.proprietario_cpf_cnpj, i.proprietario_nome,
  (tl.descricao || ' ' || l.descricao) as logradouro, i.logradouro_numero,
  bai.descricao as bairro,
  cid.descricao as cidade,
  cid.uf,
  ise.descricao as isencao_descricao
from
  tb_imovel i
  inner join tb_logradouro l on (l.id_logradouro = i.logradouro_id)
  inner join tb_logradouro_tipo tl on (tl.id_tipo_logradouro = l.id_logradouro_tipo)
  inner join tb_bairro bai on (bai.id_bairro = i.logradouro_id_bairro)
  inner join tc_cidade cid on (cid.id_cidade = l.id_cidade)
  left join tb_isencao ise on (ise.id_isencao = i.id_isencao)
where
  i.id = :id_imovel
