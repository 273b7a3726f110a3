select fl.id_fator_localizacao, fl.descricao, v.valor_fator
from tb_fator_localizacao fl
left join tb_fator_localizacao_valores v on (v.id_fator_localizacao = fl.id_fator_localizacao and v.data = :data)
order by fl.descricao, fl.id_fator_localizacao
