select
{{iptu_lancamento_colunas}},
{{iptu_fatores_colunas}},
case l.status when 'E' then 'EMITIDO' when 'P' then 'PROCESSADO' when 'Z' then 'ISENTO' when 'I' then 'INCONSISTENTE'
  when 'C' then 'CANCELADO' when 'N' then 'SEM PROCESSAMENTO' end as status_descricao,
l.sequencial_processamento,
-- the run separates the memory's lines with a carriage return alone
replace(l.iptu_formula, ascii_char(13), ascii_char(10)) as iptu_formula,
replace(l.iptu_variaveis, ascii_char(13), ascii_char(10)) as iptu_variaveis,
replace(l.vvi_formula, ascii_char(13), ascii_char(10)) as vvi_formula,
replace(l.vvi_variaveis, ascii_char(13), ascii_char(10)) as vvi_variaveis,
replace(l.vvt_formula, ascii_char(13), ascii_char(10)) as vvt_formula,
replace(l.vvt_variaveis, ascii_char(13), ascii_char(10)) as vvt_variaveis,
replace(l.vve_formula, ascii_char(13), ascii_char(10)) as vve_formula,
replace(l.vve_variaveis, ascii_char(13), ascii_char(10)) as vve_variaveis,
iif(coalesce(trim(tlc.descricao), '') = '', lgc.descricao, upper(tlc.descricao) || ' ' || lgc.descricao) as correspondencia_logradouro,
i.correspondencia_numero, i.correspondencia_complemento, i.correspondencia_cep, bc.descricao as correspondencia_bairro,
cidc.descricao as correspondencia_cidade, cidc.uf as correspondencia_uf,
fl.descricao as fator_localizacao, i.gleba, i.qtd_pavimentos_edificacao,
iif(i.su_calcamento = 'S', 'SIM', 'NÃO') as su_calcamento, i.su_calcamento_tipo, i.su_calcamento_testada,
iif(i.su_iluminacao = 'S', 'SIM', 'NÃO') as su_iluminacao, i.su_iluminacao_testada,
iif(i.su_limpeza = 'S', 'SIM', 'NÃO') as su_limpeza, i.su_limpeza_testada,
iif(i.su_agua = 'S', 'SIM', 'NÃO') as su_agua, iif(i.su_coleta_lixo = 'S', 'SIM', 'NÃO') as su_coleta_lixo,
iif(i.su_esgoto = 'S', 'SIM', 'NÃO') as su_esgoto, iif(i.su_sarjeta = 'S', 'SIM', 'NÃO') as su_sarjeta,
iif(i.su_galeria_pluvial = 'S', 'SIM', 'NÃO') as su_galeria_pluvial, iif(i.su_telefone = 'S', 'SIM', 'NÃO') as su_telefone,
iif(i.su_fossa = 'S', 'SIM', 'NÃO') as su_fossa, iif(i.su_poco = 'S', 'SIM', 'NÃO') as su_poco,
pri.data as cadastro_data, pri.usuario as cadastro_usuario, ult.data as alteracao_data, ult.usuario as alteracao_usuario
{{iptu_memoria_origem}}
where l.id_lancamento = :id_lancamento
