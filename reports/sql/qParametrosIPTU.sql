select p.data_exercicio, p.data_vencimento_cota_unica, p.data_vencimento_1a_parcela, p.data_vencimento_2a_parcela,
p.data_vencimento_3a_parcela, p.exercicio_encerrado, iif(p.exercicio_encerrado = 'S', 'SIM', 'NÃO') as exercicio_encerrado_descricao,
p.desconto_cota_unica, p.valor_m2_terreno, p.valor_minimo_iptu, p.valor_tcc, p.valor_tip, p.valor_tlp, p.tipo_aliquota_iptu,
case p.tipo_aliquota_iptu when 'U' then 'Alíquota única' when 'V' then 'Por faixas de VVI (valor venal do imóvel)'
  when 'F' then 'Por faixas de VVI e informações do terreno' end as tipo_aliquota_descricao,
p.fator_aliquota_iptu, f.descricao as fator_aliquota_descricao,
cast(replace(p.formula_vvt, ascii_char(13), '') as varchar(8000)) as formula_vvt,
cast(replace(p.formula_vve, ascii_char(13), '') as varchar(8000)) as formula_vve,
cast(replace(p.formula_vvi, ascii_char(13), '') as varchar(8000)) as formula_vvi,
cast(replace(p.formula_iptu, ascii_char(13), '') as varchar(8000)) as formula_iptu,
cast(replace(p.formula_tcl, ascii_char(13), '') as varchar(8000)) as formula_tcl,
cast(replace(p.formula_tcc, ascii_char(13), '') as varchar(8000)) as formula_tcc,
cast(replace(p.formula_tip, ascii_char(13), '') as varchar(8000)) as formula_tip,
cast(replace(p.formula_tlp, ascii_char(13), '') as varchar(8000)) as formula_tlp
from tb_parametros_imovel_iptu p
left join ti_fator f on (f.fator = p.fator_aliquota_iptu)
where p.data_exercicio = :data
