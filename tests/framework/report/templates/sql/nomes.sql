select ID, NOME from T where NOME = :nome order by ID
