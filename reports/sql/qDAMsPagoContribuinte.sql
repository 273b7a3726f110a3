select {{dam_colunas}}, d.data_pagamento, d.juros, d.multa, d.desconto, d.valor_pago
from {{dam_origem}}
where d.status = 'P' and d.data_pagamento between :data1 and :data2
  and c.id_contribuinte = coalesce(:contribuinte, c.id_contribuinte)
order by c.cpf_cnpj, c.id_contribuinte, d.data_pagamento, d.id_dam
