select s.* from tb_nota_fiscal n join tb_nota_fiscal_item s on (s.id_nota_fiscal = n.id_nota_fiscal) where n.id_nota_fiscal = :id_nota_fiscal order by s.ordem asc
