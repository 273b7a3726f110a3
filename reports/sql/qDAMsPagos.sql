select {{dam_colunas}}, d.data_pagamento, d.juros, d.multa, d.desconto, d.valor_pago
from {{dam_origem}}
where d.status = 'P' and d.data_pagamento between :data1 and :data2
order by d.data_pagamento, d.id_dam
