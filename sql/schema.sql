-- Quorvel's database: farms, their animals and the generators of their keys.
-- The database itself is created with default character set UTF8.

create table fazenda (
  id integer not null,
  nome varchar(60),
  constraint pk_fazenda primary key (id)
);

create table animal (
  id integer not null,
  tag varchar(15),
  fazenda integer,
  constraint pk_animal primary key (id),
  constraint fk_animal_fazenda foreign key (fazenda) references fazenda (id)
);

-- Finds the animals that carry a tag, so that a save can tell of tags already stored. A
-- database made without it works all the same, reading every tag for that check instead.
create index ix_animal_tag on animal (tag);

-- Finds the farms a pasted name may mean without reading them all: the name without its
-- blanks, compared regardless of case and accents. The mark at the end keeps the engine from
-- taking a name for the start of longer ones ("...7" for "...70" to "...79999"). A database
-- made without it works all the same, reading every farm's name instead.
create index ix_fazenda_nome_busca on fazenda computed by ((
  replace(replace(replace(replace(replace(replace(nome, ' ', ''), ascii_char(9), ''), ascii_char(10), ''),
    ascii_char(11), ''), ascii_char(12), ''), ascii_char(13), '') || '|') collate unicode_ci_ai);

create generator gen_fazenda;
create generator gen_animal;
