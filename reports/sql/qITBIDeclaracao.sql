select
  itbi.id_itbi, itbi.data_transacao, itbi.data_vencimento, itbi.id_imovel,
  itbi.id_adquirente, itbi.id_transmitente, itbi.natureza_transacao,
  itbi.financiado, itbi.tipo_financiamento, itbi.tipo_instrumento,
  itbi.cartorio_notas, itbi.cartorio_notas_municipio, itbi.cartorio_notas_uf,
  itbi.transmitida_totalidade, itbi.porcao_transmitida, itbi.houve_corretagem,
  itbi.id_cartorio, itbi.matricula_cartorio, itbi.valor_transacao, itbi.valor_financiado,
  itbi.base_calculo, itbi.valor_total_receitas, itbi.qtd_impressao, itbi.status,
  itbi.cancelamento_data, itbi.cancelamento_motivo, itbi.observacao,

  n.descricao as natureza_transacao_descricao, n.permitir_transmitente,
  car.nome as cartorio_nome,

  a.tipo as a_tipo, a.cpf_cnpj as a_cpf_cnpj, a.nome as a_nome,
  upper(a_lt.descricao) || ' ' || a_l.descricao as a_endereco,
  a.endereco_numero as a_endereco_numero, a.cep as a_cep,
  a_b.descricao as a_bairro, a_c.descricao as a_cidade, a_c.uf as a_uf,

  t.tipo as t_tipo, t.cpf_cnpj as t_cpf_cnpj, t.nome as t_nome,
  upper(t_lt.descricao) || ' ' || t_l.descricao as t_endereco,
  t.endereco_numero as t_endereco_numero, t.cep as t_cep,
  t_b.descricao as t_bairro, t_c.descricao as t_cidade, t_c.uf as t_uf,

  i.codigo as i_codigo,
  i.inscricao_distrito || '.' ||
  i.inscricao_setor || '.' ||
  i.inscricao_quadra || '.' ||
  i.inscricao_lote || '.' ||
  i.inscricao_unidade as i_localizacao_cartografica,
  i.inscricao_distrito,
  i.inscricao_setor,
  i.inscricao_quadra,
  i.inscricao_lote,
  i.inscricao_unidade,
  i.comando, i.id_proprietario, i.data, i.usuario, i.id_isencao,
  i.area_terreno, i.area_unidade, i.area_total_edificacao,
  case
    when i.area_total_edificacao > 0 then (i.area_unidade/i.area_total_edificacao)
    else 1
  end as fracao_ideal,
  i.proprietario_tipo, i.proprietario_cpf_cnpj, i.proprietario_nome,
  (upper(i_tl.descricao) || ' ' || i_l.descricao) as i_logradouro, i.logradouro_numero as i_logradouro_numero,
  i_b.descricao as i_bairro,
  i_c.descricao as i_cidade,
  i_c.uf as i_uf, i.logradouro_cep as i_cep,
  i_uti.descricao as i_utilizacao,
  i_car.descricao as i_caracterizacao,
  i_ocu.descricao as i_ocupacao

from
  tb_itbi itbi

  inner join tb_natureza_itbi n on (n.codigo = itbi.natureza_transacao)
  inner join tb_cartorio car on (car.id_cartorio = itbi.id_cartorio)

  inner join tb_imovel i on (i.id = itbi.id_imovel)
  inner join tb_logradouro i_l on (i_l.id_logradouro = i.logradouro_id)
  inner join tb_logradouro_tipo i_tl on (i_tl.id_tipo_logradouro = i_l.id_logradouro_tipo)
  inner join tb_bairro i_b on (i_b.id_bairro = i.logradouro_id_bairro)
  inner join tc_cidade i_c on (i_c.id_cidade = i_l.id_cidade)
  left join ti_fator_itens i_uti on (i_uti.id_item = i.fator_utilizacao)
  left join ti_fator_itens i_car on (i_car.id_item = i.fator_caracterizacao)
  left join ti_fator_itens i_ocu on (i_ocu.id_item = i.fator_ocupacao)

  inner join tb_contribuinte a on (a.id_contribuinte = itbi.id_adquirente)
  inner join tb_logradouro a_l on (a_l.id_logradouro=a.id_logradouro)
  inner join tb_logradouro_tipo a_lt on (a_lt.id_tipo_logradouro=a_l.id_logradouro_tipo)
  inner join tc_cidade a_c on (a_c.id_cidade=a_l.id_cidade)
  inner join tb_bairro a_b on (a_b.id_bairro=a.id_bairro)

  left join tb_contribuinte t on (t.id_contribuinte = itbi.id_transmitente)
  left join tb_logradouro t_l on (t_l.id_logradouro=t.id_logradouro)
  left join tb_logradouro_tipo t_lt on (t_lt.id_tipo_logradouro=t_l.id_logradouro_tipo)
  left join tc_cidade t_c on (t_c.id_cidade=t_l.id_cidade)
  left join tb_bairro t_b on (t_b.id_bairro=t.id_bairro)

where
  itbi.id_itbi = :id_itbi
