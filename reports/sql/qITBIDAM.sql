select
  first 1
  d.*,
  c.tipo as CONVENIO_TIPO,
  c.febraban_produto as CONVENIO_FEBRABAN_PRODUTO,
  c.febraban_segmento as CONVENIO_FEBRABAN_SEGMENTO,
  c.febraban_valor as CONVENIO_FEBRABAN_VALOR,
  c.febraban_empresa as CONVENIO_FEBRABAN_EMPRESA,
  c.BACEN_AGENCIA as CONVENIO_BACEN_AGENCIA,
  c.BACEN_AGENCIA_DV as CONVENIO_BACEN_AGENCIA_DV,
  c.BACEN_CONTA as CONVENIO_BACEN_CONTA,
  c.BACEN_CONTA_DV as CONVENIO_BACEN_CONTA_DV,
  c.BACEN_CEDENTE as CONVENIO_BACEN_CEDENTE,
  c.BACEN_CEDENTE_DV as CONVENIO_BACEN_CEDENTE_DV,
  c.BACEN_CARTEIRA as CONVENIO_BACEN_CARTEIRA,
  c.numero_convenio as CONVENIO_NUMERO,
  c.banco_agencia as CONVENIO_BANCO_AGENCIA
from
  tb_dam d
  left join tb_convenio c on (c.id_convenio=d.id_convenio)
where
  d.id_tipo_dam=4 and d.id_documento = :id_itbi and d.status <> 'C'
