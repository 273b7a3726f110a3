select b.id_bairro, b.descricao from tb_bairro b where b.id_cidade = :id_cidade order by b.descricao
